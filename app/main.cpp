// The Vellumet executable.
#include <cstdio>

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    std::puts("Vellumet: the program is being built; nothing to run yet.");
    return 0;
}
