#pragma once

// Times how long the audio tabs take to read, or refuse, files that are costly to read the
// naive way: gigabytes of zeros past a header's chunks or a stream's pages and frames, and
// FLAC files at and beyond the limits. Prints one table and whether every refusal came in under its target.
int runAudioFileReadingBench();
