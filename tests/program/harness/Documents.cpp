/*
 * Finds the Markdown documents and cuts their fenced blocks out line by line, and names the paths
 * of the README's install under the build tree.
 */
#include "program/harness/Documents.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#ifndef ORVANE_BUILD_DIR
#error "ORVANE_BUILD_DIR must name the build tree"
#endif

std::vector<CodeBlock> codeBlocks(const std::string& document, const std::string& text) {
    std::istringstream in(text);
    std::vector<CodeBlock> blocks;
    bool inside = false;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (inside) {
            // Only a bare fence closes a block; one with a language after it is kept as text.
            if (line == "```")
                inside = false;
            else
                blocks.back().text += line + "\n";
        } else if (line.rfind("```", 0) == 0) {
            inside = true;
            blocks.push_back({document, number, line.substr(3), ""});
        }
    }
    return blocks;
}

std::vector<std::string> userDocuments(const std::string& top) {
    std::vector<std::string> documents;
    for (const auto& entry : std::filesystem::directory_iterator(top + "/docs"))
        if (entry.path().extension() == ".md")
            documents.push_back("docs/" + entry.path().filename().string());
    // Directory iteration has no set order. README.md goes in after the sort so that it stays
    // first.
    std::sort(documents.begin(), documents.end());
    documents.insert(documents.begin(), "README.md");
    return documents;
}

std::string readmeInstallingFolder() {
    return std::string(ORVANE_BUILD_DIR) + "/readme-installing";
}

std::string readmeInstallingDone() {
    return readmeInstallingFolder() + "/installed";
}
