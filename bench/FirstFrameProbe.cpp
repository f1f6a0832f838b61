// Loaded into the real program with LD_PRELOAD by bench/run: when the program first swaps
// its buffers, the time (CLOCK_REALTIME, nanoseconds) goes to the file named by
// ORVANE_FIRST_FRAME, and the program ends there. Start to first frame is then that time
// less the time the run script started the program at.

#include <GL/glx.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <unistd.h>

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    using Swap = void (*)(Display*, GLXDrawable);
    static const Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    real(display, drawable);
    glFinish();
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    if (const char* path = std::getenv("ORVANE_FIRST_FRAME")) {
        if (std::FILE* file = std::fopen(path, "w")) {
            std::fprintf(file, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
            std::fclose(file);
        }
    }
    _exit(0);
}
