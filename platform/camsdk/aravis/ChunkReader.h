// The chunk values of frames that our own GVSP receiver put together (a multicast stream),
// read as Aravis reads those of its own buffers: through the camera's GenICam description,
// whose chunk ports ("ChunkID") name the chunk each chunk feature's register lies in. Aravis
// reads a chunk port only from a buffer of its own stream; here every chunk port becomes a
// plain port whose registers lie in an address range of their own, and the reads of that
// range are answered from the chunk the frame carries. Used by one receiving thread.
#pragma once

#include "CameraBackend.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace wox {
namespace genicam {
class GenicamNodeMap;
}

namespace aravis {

class ChunkReader
{
public:
    // A reader of the chunk features of this description (UTF-8); null when it declares none
    // of those a frame record carries, or cannot be read (`why` says why then).
    static std::unique_ptr<ChunkReader> make(const std::string& description, std::string* why = nullptr);
    ~ChunkReader();
    ChunkReader(const ChunkReader&) = delete;
    ChunkReader& operator=(const ChunkReader&) = delete;

    // Fills the chunk fields of `frame` from a whole frame's `size` bytes as the camera sent
    // them, its chunks at their end, each followed by its id and length. A frame without
    // chunks, or whose chunks do not add up, leaves the fields as they are.
    void fill(const uint8_t* data, size_t size, uint64_t tickFrequency, GrabFrameInfo& frame);

    // Where the registers of a chunk port lie: the port's place among the chunk ports, from
    // 1, this many bits up.
    static constexpr int kPortShift = 40;

    // The description with every chunk port made a plain port, and the register nodes that
    // read one of them moved to the port's address range; the chunk id of each range by its
    // place, and "" when the description names no chunk port (or cannot be read).
    static std::string plainChunkPorts(const std::string& description, std::vector<uint32_t>& chunkIds);

private:
    ChunkReader();
    class Chunks;

    std::unique_ptr<Chunks> m_chunks;  // before the node map, which reads through it
    std::unique_ptr<genicam::GenicamNodeMap> m_map;
    std::vector<std::string> m_described;  // the chunk features the description has
};

}  // namespace aravis
}  // namespace wox
