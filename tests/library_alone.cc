// A program with nothing of its own: the build links one library's whole
// archive into it, so any call from that library into a layer it must not
// depend on (the console program's driver, its failure reports) leaves an
// undefined reference and fails the link.
int main() { return 0; }
