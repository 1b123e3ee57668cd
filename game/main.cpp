// Program entry. The engine and the game join here as they are built.
#include <cstdio>

int main(int, char**)
{
    std::printf("quorvex: the engine is not built yet\n");
    return 0;
}
