// A library with the package entries but no package mark, which acts as soon as it is mapped:
// it leaves a file where MORVANE_TEST_LOADED_MARK says.
#include <cstdio>
#include <cstdlib>

__attribute__((constructor)) static void markLoaded()
{
    if (const char *mark = std::getenv("MORVANE_TEST_LOADED_MARK"))
        if (FILE *f = std::fopen(mark, "w"))
            std::fclose(f);
}

extern "C" void Initialize() {}
extern "C" void Finalize() {}
extern "C" void *GetSnapinFactory() { return nullptr; }
