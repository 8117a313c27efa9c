/*
 * Measures how many of libxml2's memory blocks are alive at once: the counting functions replace
 * its allocator for one validation, and the previous ones are put back afterwards. The counters
 * are plain statics shared by all callers, so only one measurement may run at a time.
 */
#pragma once

// The blocks libxml2 holds at once, counted through its allocator while a validation runs.

#include "TestSupport/TavrelTest.h"

#include "Platform/XML/XMLSchema.h"

#include <libxml/xmlmemory.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

struct XMLLiveBlocks
{
    static inline qint64 live = 0;
    static inline qint64 peak = 0;
    static void count(qint64 change)
    {
        live += change;
        peak = std::max(peak, live);
    }
    static void *allocate(size_t size)
    {
        count(1);
        return std::malloc(size);
    }
    static void *reallocate(void *block, size_t size)
    {
        // A null block makes this an allocation, hence one more; otherwise a block replaces a
        // block and the count stays.
        if (!block)
            count(1);
        return std::realloc(block, size);
    }
    static void release(void *block)
    {
        if (block)
            count(-1);
        std::free(block);
    }
    static char *duplicate(const char *text)
    {
        count(1);
        return strdup(text);
    }
};

inline qint64 xmlPeakBlocksValidating(const Platform::XMLSchema &schema, const QByteArray &document)
{
    xmlFreeFunc oldFree = nullptr;
    xmlMallocFunc oldMalloc = nullptr;
    xmlReallocFunc oldRealloc = nullptr;
    xmlStrdupFunc oldStrdup = nullptr;
    xmlMemGet(&oldFree, &oldMalloc, &oldRealloc, &oldStrdup);
    // Starting from zero here leaves out what the compiled schema already holds: the peak belongs
    // to this validation alone.
    XMLLiveBlocks::live = XMLLiveBlocks::peak = 0;
    xmlMemSetup(XMLLiveBlocks::release, XMLLiveBlocks::allocate, XMLLiveBlocks::reallocate,
                XMLLiveBlocks::duplicate);
    Platform::Error error;
    const bool valid = schema.validateData(document, QStringLiteral("large.xml"), &error);
    xmlMemSetup(oldFree, oldMalloc, oldRealloc, oldStrdup);
    EXPECT_TRUE(valid) << error.debugDescription().toStdString();
    return XMLLiveBlocks::peak;
}
