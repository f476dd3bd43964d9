// The process entry. Until the calculator's main loop is wired in, it does nothing.
int main() { return 0; }
