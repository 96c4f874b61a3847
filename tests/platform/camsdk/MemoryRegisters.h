// A camera's registers in memory, for the node map on its own (tests, fuzzing, benchmarks):
// reads and writes inside the block succeed, any other fails.
#pragma once

#include "GenicamNodeMap.h"

#include <cstring>
#include <vector>

class MemoryRegisters : public wox::genicam::RegisterSpace
{
public:
    explicit MemoryRegisters(size_t bytes = 4096, unsigned char fill = 0) : m_bytes(bytes, fill) {}

    bool readRegisters(uint64_t address, uint32_t size, void* buffer) override
    {
        if (address > m_bytes.size() || size > m_bytes.size() - address)
            return false;
        std::memcpy(buffer, m_bytes.data() + address, size);
        return true;
    }
    bool writeRegisters(uint64_t address, uint32_t size, const void* buffer) override
    {
        if (address > m_bytes.size() || size > m_bytes.size() - address)
            return false;
        std::memcpy(m_bytes.data() + address, buffer, size);
        return true;
    }

private:
    std::vector<unsigned char> m_bytes;
};
