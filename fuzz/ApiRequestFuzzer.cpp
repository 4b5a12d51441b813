// Feeds arbitrary bytes to the live device's request parsers, as a page or any
// other local client could send them, as a POST body or as a text message on
// the page's stream: each either parses or is refused, with an ApiError or a
// StreamMessages::Refusal. Nothing else may escape, and nothing may crash. A
// screen recording's name that the recorder takes is a file in its folder,
// never a path out of it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "ApiError.h"
#include "ApiRequest.h"
#include "RecordingName.h"
#include "StreamMessages.h"

namespace {

template <class Parse>
void tryParse(Parse parse) {
    try {
        parse();
    } catch (const ApiError&) {
    } catch (const StreamMessages::Refusal&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    tryParse([&] { (void)ApiRequest::touch(body); });
    tryParse([&] { (void)ApiRequest::clock(body); });
    tryParse([&] { (void)ApiRequest::battery(body); });
    tryParse([&] { (void)ApiRequest::rotate(body); });
    tryParse([&] { (void)ApiRequest::lock(body); });
    tryParse([&] { (void)StreamMessages::parse(body); });
    tryParse([&] {
        const auto name = ApiRequest::recording(body);
        if (!name || !RecordingName::isPlain(*name)) return;
        const std::filesystem::path folder = "/recordings";
        const std::filesystem::path file = (folder / (*name + RecordingName::extension)).lexically_normal();
        if (file.parent_path() != folder || file.filename() != *name + RecordingName::extension) std::abort();
    });
    return 0;
}
