/*
 * Makes the benchmarks' GL context before running them, so that its renderer and version strings
 * stand in the report's context beside the results.
 */
#include "BenchScene.h"

#include <FL/gl.h>

#include <benchmark/benchmark.h>

#include <string>

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::view(); // the context, so that the report can name the renderer
    const auto text = [](GLenum name) {
        // glGetString can return null, from which a std::string must not be built.
        const GLubyte* s = glGetString(name);
        return std::string(s ? reinterpret_cast<const char*>(s) : "?");
    };
    benchmark::AddCustomContext("gl_renderer", text(GL_RENDERER));
    benchmark::AddCustomContext("gl_version", text(GL_VERSION));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
