// Compiled only so that its target parses GoogleTest's headers once for every test program.
