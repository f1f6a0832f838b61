#include "render/cli/CommandLine.h"

#include "render/cli/Manual.h"
#include "render/cli/OptionTable.h"
#include "render/cli/OptionValues.h"
#include "render/options/OutputFormat.h"
#include "render/web/HtmlPage.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifndef ORVANE_VERSION
#define ORVANE_VERSION "unknown"
#endif

namespace {
// A scene holds every frame of the run in one file, which no shard can write alone.
bool sceneOutputsWhole(const RenderOptions& options) {
    for (const RenderOptions::Output& output : requestedOutputs(options))
        if (output.wholeRun)
            return refuse(std::string(output.option) +
                          " writes one file for the whole run and cannot be split with --shard");
    return true;
}

// Two outputs under one name would overwrite each other; the OBJ's materials file is one.
// A name ending in "/" is a folder's: refused here, before the run makes any folder for it.
bool distinctOutputs(const RenderOptions& options) {
    const std::vector<RenderOptions::Output> outputs = requestedOutputs(options);
    if (outputs.empty())
        return refuse("nothing to write: give " +
                      outputOptionsText([](const OutputFormat&) { return true; }) +
                      " (see --help)");
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (outputs[i].path == kStandardOutputName) {
            for (size_t j = 0; j < i; ++j)
                if (outputs[j].path == kStandardOutputName)
                    return refuse(std::string(outputs[j].option) + " and " + outputs[i].option +
                                  " both name the standard output (-): one output at most may");
            for (const OutputFormat& format : outputFormats())
                if (format.companionPath && outputs[i].option == std::string(format.option))
                    return refuse(std::string(format.option) + " -: " + format.format +
                                  " comes with a second file, " + format.companionOption +
                                  ", and the standard output takes one (give a file name)");
            continue;
        }
        if (outputs[i].path.back() == '/')
            return refuse(std::string(outputs[i].option) + " " + inQuotes(outputs[i].path) +
                          " names a folder, not a file");
        for (size_t j = 0; j < i; ++j)
            if (outputs[j].path == outputs[i].path)
                return refuse(std::string(outputs[j].option) + " and " + outputs[i].option +
                              " both name " + inQuotes(outputs[i].path));
    }
    return true;
}
} // namespace

// What --version prints after the version.
const char* const kRenderLicence =
    "Copyright 2026 the Orvane Modeler developers.\n"
    "Free software under the MIT licence, with no warranty; the licence, and those of\n"
    "three.js and CLI11, which are built in, are in share/doc/orvane-modeler/copyright.\n";

const char* renderVersion() {
    return "orvane-render " ORVANE_VERSION;
}

namespace {
// The checks of the options together, once each has been read: in this order, the first
// that fails the only one reported.
bool consistent(const RenderOptions& options, bool sharded) {
    if (options.writes(OutputKind::Html) && !canWriteHtmlPage())
        return refuse("--html needs the web page's viewer, which this build was made without "
                      "(it was configured with -DORVANE_WEB_PAGE=OFF, or without emscripten)");
    // A BMP file has no alpha: refused before anything is drawn or written.
    for (const OutputFormat& format : outputFormats())
        if (options.look.transparent && format.opaqueOnly && options.writes(format.kind))
            return refuse(std::string(format.option) +
                          " cannot hold a transparent background: use " +
                          outputOptionsText([](const OutputFormat& other) {
                              return other.source == OutputSource::Picture && !other.opaqueOnly;
                          }) +
                          " for it, or give --background a colour");
    if (sharded && !sceneOutputsWhole(options)) return false;
    return distinctOutputs(options);
}

// The table's options, for the library to collect: each one's values into values[i], and
// what it knows of each (null for the library's own).
std::vector<CLI::Option*> addOptions(CLI::App& app, std::vector<std::vector<std::string>>& values) {
    const std::vector<CommandOption>& table = commandOptions();
    std::vector<CLI::Option*> given(table.size(), nullptr);
    for (size_t i = 0; i < table.size(); ++i) {
        const CommandOption& option = table[i];
        if (option.takes == OptionValue::Flag) given[i] = app.add_flag(option.name);
        if (option.takes == OptionValue::Last)
            given[i] = app.add_option(option.name, values[i])
                           ->expected(1)
                           ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
        if (option.takes == OptionValue::Every)
            given[i] = app.add_option(option.name, values[i])
                           ->expected(1)
                           ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    }
    return given;
}

// The library's own errors, as one line each.
void refuseParseError(const CLI::ParseError& error) {
    const std::string text = error.what();
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error))
        refuse(text.substr(0, text.find(':')) + " needs a value (see --help)");
    else if (dynamic_cast<const CLI::ExtrasError*>(&error))
        refuse(text + " (see --help)");
    else
        refuse(text);
}
} // namespace

ParseOutcome parseRenderOptions(const std::vector<std::string>& args, RenderOptions& options) {
    CLI::App app("", args.empty() ? "orvane-render" : args[0]);
    app.set_help_flag("-h,--help");
    app.set_version_flag("--version", renderVersion());
    // The library collects the values as text; the table's readers read them afterwards, so
    // that each problem gets a message of its own.
    const std::vector<CommandOption>& table = commandOptions();
    std::vector<std::vector<std::string>> values(table.size());
    const std::vector<CLI::Option*> given = addOptions(app, values);
    std::vector<const char*> argv;
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    if (argv.empty()) argv.push_back("orvane-render");
    // The library reports through exceptions; they end here.
    try {
        app.parse(int(argv.size()), argv.data());
    } catch (const CLI::CallForHelp&) {
        std::fputs(renderManual(), stdout);
        return ParseOutcome::Done;
    } catch (const CLI::CallForVersion&) {
        std::printf("%s\n%s", renderVersion(), kRenderLicence);
        return ParseOutcome::Done;
    } catch (const CLI::ParseError& error) {
        refuseParseError(error);
        return ParseOutcome::Failed;
    }
    // An empty value would read as "not given".
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].takes == OptionValue::Last && given[i]->count() > 0 &&
            (values[i].empty() || values[i].back().empty())) {
            refuse(std::string(table[i].name) + " needs a value that is not empty");
            return ParseOutcome::Failed;
        }
    // Each option's values, in the table's order.
    for (size_t i = 0; i < table.size(); ++i) {
        if (!given[i] || given[i]->count() == 0) continue;
        if (table[i].takes == OptionValue::Flag && !table[i].parse("", options))
            return ParseOutcome::Failed;
        for (const std::string& value : values[i])
            if (!table[i].parse(value, options)) return ParseOutcome::Failed;
    }
    // --shard 0/1 too: a scene is never written by a run that was meant as a shard.
    bool sharded = false;
    for (size_t i = 0; i < table.size(); ++i)
        sharded |= table[i].name == std::string("--shard") && given[i]->count() > 0;
    return consistent(options, sharded) ? ParseOutcome::Render : ParseOutcome::Failed;
}

int exitStatusOf(ParseOutcome outcome) {
    if (outcome == ParseOutcome::Failed) return 2;
    // The help and the version go to the standard output, from which the manual page is
    // made: a write that failed (a full disk) must not pass for a whole text.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    const int error = errno ? errno : EIO;
    std::fprintf(stderr, "Error: couldn't write to the standard output: %s\n",
                 std::strerror(error));
    return 1;
}
