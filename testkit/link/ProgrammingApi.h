#pragma once
// The in-memory library with an adapter chip behind ProgramDevice: the chip
// cannot be plugged in here, so its answer is scripted and every identity
// written is kept.

#include "testkit/link/FakeLinkApi.h"

#include <array>
#include <string>
#include <vector>

namespace testkit {

class ProgrammingApi : public FakeLinkApi {
public:
    using FakeLinkApi::FakeLinkApi;
    int32_t ProgramDevice(const std::string& description, const std::string& manufacturer,
                          const std::string& manufacturerId, const std::string& serialNumber) override {
        programmed.push_back({description, manufacturer, manufacturerId, serialNumber});
        return result;
    }
    int32_t result = -1;
    std::vector<std::array<std::string, 4>> programmed;
};

} // namespace testkit
