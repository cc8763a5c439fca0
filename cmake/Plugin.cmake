# The VST3 plug-in and the standalone app (added with the processor).
