#pragma once
// The cipher key of the fuzz targets and their seeds: any 16 ASCII characters serve.
inline constexpr const char* kFuzzKey = "fuzz-key-0123456";
