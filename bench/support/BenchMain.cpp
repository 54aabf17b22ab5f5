// The main of the benchmarks that need a Qt application and nothing else of their own: a file in
// bench/ without a main of its own is linked with this one.
#include "platform/ui/ScriptedResponder.h"

#include <QApplication>
#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ui::ScriptedResponder responder; // no message box may wait for an answer
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
