#include "app/ControlSpec.h"

#include <cstring>

namespace {
// A bounded copy padded with NULs; a name longer than 127 characters is cut so that the
// label text always ends inside the field.
void copyName(char (&to)[128], const char* from) {
    std::size_t n = 0;
    for (; n + 1 < sizeof to && from[n] != '\0'; ++n)
        to[n] = from[n];
    std::memset(to + n, 0, sizeof to - n);
}
} // namespace

// The name is deliberately left unset by default construction: every record is assigned
// from a full row before use.
ControlSpec::ControlSpec() : minimum(0.0f), maximum(1.0f), step(0.1f), value(0.0f) {}

ControlSpec::ControlSpec(const char* name, float minimum, float maximum, float step, float value)
    : minimum(minimum), maximum(maximum), step(step), value(value) {
    copyName(this->name, name);
}

ControlSpec::ControlSpec(const ControlSpec& other) {
    *this = other;
}

ControlSpec& ControlSpec::operator=(const ControlSpec& other) {
    if (this == &other) return *this;
    copyName(name, other.name);
    minimum = other.minimum;
    maximum = other.maximum;
    step = other.step;
    value = other.value;
    return *this;
}
