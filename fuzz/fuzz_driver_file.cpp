// libFuzzer target: the display driver file reader on any bytes. A file that is not a valid
// driver must be refused (the program then prints its failure message), never crash, hang or
// read past the data; one that is accepted gives sixteen colours.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/kernel/driver_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto driver = ParseDriver(text);
    // Only a text file that opens with the magic line can be a driver.
    if (driver && (size > DriverFileMaxBytes || text.substr(0, 16) != "keypaint-driver ")) {
        __builtin_trap();
    }
    return 0;
}
