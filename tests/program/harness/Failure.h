#pragma once

#include <stdexcept>
#include <string>

// Thrown by every harness action whose effect did not show in time. GoogleTest reports the
// message as the test's failure; the Modeler saves a screenshot and the program's stderr
// while the exception unwinds (see Modeler::~Modeler).
class HarnessFailure : public std::runtime_error {
public:
    explicit HarnessFailure(const std::string& what) : std::runtime_error(what) {}
};

[[noreturn]] inline void harnessFail(const std::string& what) {
    throw HarnessFailure(what);
}
