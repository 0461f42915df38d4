#pragma once
// The service's OpenAPI document (openapi.json, compiled in).

namespace segra::serve {

const char* OpenApiDocument();

}  // namespace segra::serve
