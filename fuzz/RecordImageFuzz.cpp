// The base engine's record image parser on any text, and the frames a parsed image is sent in.
#include "Engine/RecordProtocol.h"
#include "fuzz/FuzzCheck.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace RecordProtocol;

namespace
{

// The frames of a record carry its data in order, each a whole report at most, with a sound checksum.
void CheckFrames(const Record& record)
{
    const std::vector<Bytes> frames = RecordFrames(record);
    FUZZ_CHECK(!frames.empty());
    Bytes carried;
    for (size_t i = 0; i < frames.size(); ++i)
    {
        const Bytes& frame = frames[i];
        FUZZ_CHECK(frame.size() >= kFrameOverhead && frame.size() <= kMaxFrameSize);
        FUZZ_CHECK(frame.front() == kSOH && frame.back() == kETB);
        const size_t payload = size_t(frame[2]) | (size_t(frame[3]) << 8);
        FUZZ_CHECK(payload + kFrameOverhead == frame.size());
        const size_t sumAt = frame.size() - 3;
        const uint16_t checksum = uint16_t(frame[sumAt] | (frame[sumAt + 1] << 8));
        FUZZ_CHECK(checksum == FrameChecksum(frame.data(), sumAt));
        const bool last = i + 1 == frames.size();
        FUZZ_CHECK(frame[1] == (last ? kWriteLastChunk : kWriteDataChunk));
        auto data = frame.begin() + 4;
        if (last)
        {
            FUZZ_CHECK(payload >= 3 && frame[4] == record.type);
            FUZZ_CHECK((frame[5] | (frame[6] << 8)) == record.address);
            data += 3;
        }
        carried.insert(carried.end(), data, frame.begin() + std::ptrdiff_t(sumAt));
    }
    FUZZ_CHECK(carried == record.data);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const size_t lines = size_t(std::count(text.begin(), text.end(), '\n')) + 1;

    Image image;
    image.records.resize(1);
    size_t errorLine = 99;
    const ImageError error = ParseImage(text, image, errorLine);
    if (error != ImageError::None)
    {
        FUZZ_CHECK(errorLine >= 1 && errorLine <= lines);
        return 0;
    }
    FUZZ_CHECK(errorLine == 0);
    FUZZ_CHECK(image.records.size() < lines);
    for (const Record& record : image.records)
    {
        // Every byte of a sound record adds up to 0.
        unsigned sum = record.type + (record.address >> 8) + (record.address & 0xFF) +
                       (record.data.size() >> 8) + (record.data.size() & 0xFF) + record.checksum;
        for (uint8_t b : record.data)
            sum += b;
        FUZZ_CHECK((sum & 0xFF) == 0);
        CheckFrames(record);
    }
    return 0;
}
