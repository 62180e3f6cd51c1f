// The program of a layer check (cmake/quor.cmake): it only has to link.
int main() { return 0; }
