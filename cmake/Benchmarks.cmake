# The benchmark program (added with the benchmark).
