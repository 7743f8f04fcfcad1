#pragma once
// The light document's kind: what its history needs to open and save it.

#include <QString>

#include <cstdint>

namespace kvapp {

class History;

namespace LightDocument {

inline constexpr const char* kTypeCode = "KVLight";
inline constexpr int32_t kVersionCode = 2;
inline constexpr const char* kFilter = "KVLight Programs (*.kvlight)|*.kvlight";

// Type code, version, file filter and the light record loader.
void SetUp(History& history);

} // namespace LightDocument

} // namespace kvapp
