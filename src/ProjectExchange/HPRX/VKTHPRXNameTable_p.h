#pragma once

#include <cstddef>

// The data table of the HPRX names (VKTHPRXNameTable.cpp), read by VKTHPRXDefinition.
namespace VKTHPRXNameTable {

struct Row
{
    const char16_t *property;
    // The name in 1.0/1.1, 2.0, 2.1 and 2.2; nullptr: no name in that version.
    const char16_t *names[4];
};

extern const Row rows[];
extern const std::size_t rowCount;

} // namespace VKTHPRXNameTable
