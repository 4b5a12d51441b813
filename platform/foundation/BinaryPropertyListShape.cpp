#include "foundation/BinaryPropertyListShape.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr std::size_t headerSize = 8;  // "bplist00"
constexpr std::size_t trailerSize = 32;

uint64_t bigEndian(const unsigned char* bytes, std::size_t size) {
    // The common width: offsets in a file under 256 bytes, references among
    // fewer than 256 objects.
    if (size == 1) return bytes[0];
    uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) value = value << 8 | bytes[i];
    return value;
}

// What the walk needs of one object: the references of a container (a dict's
// keys, then its values), and whether a UTF-16 text holds U+0000.
struct Object {
    const unsigned char* references = nullptr;
    std::size_t referenceCount = 0;
    bool utf16HoldsNul = false;
};

// The trailer and offset table of one file. Every read is checked against the
// end of the object area, where the offset table or the trailer begins.
class ObjectTable {
public:
    bool open(std::string_view bytes) {
        if (bytes.size() < headerSize + trailerSize) return false;
        data_ = reinterpret_cast<const unsigned char*>(bytes.data());
        const unsigned char* trailer = data_ + bytes.size() - trailerSize;
        offsetSize_ = trailer[6];
        referenceSize_ = trailer[7];
        objectCount_ = bigEndian(trailer + 8, 8);
        root_ = bigEndian(trailer + 16, 8);
        const uint64_t tableStart = bigEndian(trailer + 24, 8);
        const std::size_t trailerStart = bytes.size() - trailerSize;
        if (offsetSize_ < 1 || offsetSize_ > 8 || referenceSize_ < 1 || referenceSize_ > 8) return false;
        if (tableStart < headerSize || tableStart > trailerStart) return false;
        if (objectCount_ == 0 || objectCount_ > (trailerStart - tableStart) / offsetSize_) return false;
        if (root_ >= objectCount_) return false;
        table_ = data_ + tableStart;
        end_ = trailerStart;
        return true;
    }

    uint64_t objectCount() const { return objectCount_; }
    uint64_t root() const { return root_; }
    std::size_t referenceSize() const { return referenceSize_; }
    uint64_t reference(const unsigned char* at) const { return bigEndian(at, referenceSize_); }

    std::optional<Object> object(uint64_t index) const {
        const uint64_t at = bigEndian(table_ + index * offsetSize_, offsetSize_);
        if (at < headerSize || at >= end_) return std::nullopt;
        const uint8_t marker = data_[at];
        const uint8_t type = marker >> 4;
        Object object;
        // Arrays, ordered sets and sets hold n references, dicts 2n, UTF-16 texts n units.
        const bool isList = type == 0xA || type == 0xB || type == 0xC;
        if (!isList && type != 0xD && type != 0x6) return object;
        uint64_t count = 0;
        std::size_t start = 0;
        if (!elementCount(at, marker & 0xF, count, start)) return std::nullopt;
        const std::size_t room = end_ - start;
        if (type == 0x6) {
            if (count > room / 2) return std::nullopt;
            for (uint64_t i = 0; i < count && !object.utf16HoldsNul; ++i)
                object.utf16HoldsNul = data_[start + 2 * i] == 0 && data_[start + 2 * i + 1] == 0;
            return object;
        }
        const std::size_t perElement = type == 0xD ? 2 : 1;
        if (count > room / (perElement * referenceSize_)) return std::nullopt;
        object.references = data_ + start;
        object.referenceCount = count * perElement;
        return object;
    }

private:
    // The count after a marker: its low four bits, or, when they are all set,
    // the integer object that follows. `start` is where the elements begin.
    bool elementCount(std::size_t at, uint8_t low, uint64_t& count, std::size_t& start) const {
        if (low != 0xF) {
            count = low;
            start = at + 1;
            return true;
        }
        if (at + 2 > end_) return false;
        const uint8_t integerMarker = data_[at + 1];
        if (integerMarker >> 4 != 0x1 || (integerMarker & 0xF) > 3) return false;
        const std::size_t size = std::size_t{1} << (integerMarker & 0xF);
        if (at + 2 + size > end_) return false;
        count = bigEndian(data_ + at + 2, size);
        start = at + 2 + size;
        return true;
    }

    const unsigned char* data_ = nullptr;
    const unsigned char* table_ = nullptr;
    std::size_t end_ = 0;
    std::size_t offsetSize_ = 0, referenceSize_ = 0;
    uint64_t objectCount_ = 0, root_ = 0;
};

enum class State : uint8_t { unseen, open, done };

// What is known of an object once its whole subtree was walked.
struct Summary {
    State state = State::unseen;
    uint32_t height = 0;  // values on the longest path down, the object included
    uint32_t values = 0;  // values and keys in its subtree, itself included
};

struct Frame {
    uint64_t index;
    Object object;
    std::size_t next = 0;  // the next reference to follow
    uint32_t height = 1;
    uint64_t values = 1;
};

}  // namespace

std::optional<BinaryPropertyListShape> BinaryPropertyListShape::of(std::string_view bytes, std::size_t maximumDepth,
                                                                   std::size_t maximumValues) {
    ObjectTable table;
    if (!table.open(bytes) || maximumDepth == 0) return std::nullopt;

    // A walk down from the root without recursion. An object reached again
    // through another reference is not walked again: its summary counts once
    // more, as libplist builds it once more.
    std::vector<Summary> summaries(table.objectCount());
    std::vector<Frame> path;
    // Settings and descriptions nest a few levels: room for them at once.
    path.reserve(std::min<std::size_t>(maximumDepth, 8));
    bool utf16HoldsNul = false;
    auto enter = [&](uint64_t index) {
        auto object = table.object(index);
        if (!object) return false;
        utf16HoldsNul = utf16HoldsNul || object->utf16HoldsNul;
        summaries[index].state = State::open;
        path.push_back({index, *object});
        return true;
    };
    // Adds a finished child's summary to the object on top of the path.
    auto add = [&](const Summary& child) {
        Frame& parent = path.back();
        parent.height = std::max<uint32_t>(parent.height, child.height + 1);
        parent.values += child.values;
        return path.size() - 1 + parent.height <= maximumDepth && parent.values <= maximumValues;
    };

    if (!enter(table.root())) return std::nullopt;
    for (;;) {
        Frame& top = path.back();
        if (top.next < top.object.referenceCount) {
            const uint64_t child = table.reference(top.object.references + top.next * table.referenceSize());
            ++top.next;
            if (child >= table.objectCount()) return std::nullopt;
            const Summary& known = summaries[child];
            if (known.state == State::open) return std::nullopt;  // a container that holds itself
            if (known.state == State::done) {
                if (!add(known)) return std::nullopt;
                continue;
            }
            if (path.size() >= maximumDepth || !enter(child)) return std::nullopt;
            continue;
        }
        const Summary finished{State::done, top.height, static_cast<uint32_t>(top.values)};
        summaries[top.index] = finished;
        path.pop_back();
        if (path.empty()) {
            BinaryPropertyListShape shape;
            shape.depth = finished.height;
            shape.values = finished.values;
            shape.utf16HoldsNul = utf16HoldsNul;
            return shape;
        }
        if (!add(finished)) return std::nullopt;
    }
}
