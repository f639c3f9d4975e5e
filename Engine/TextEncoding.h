// The text encodings recognised by their byte-order marks.
#pragma once

namespace Tarnwell3D {

enum eEncoding {
  ENCODING_UTF8 = 1,
  ENCODING_UTF16 = 2,
  ENCODING_UTF32 = 3,
};

} // namespace Tarnwell3D
