// Where the documentation dump ("dumpdoc") writes and how: the "Documentation" folder inside the
// host folder of the engine's file system, each file saved under a temporary name and renamed
// into place, so a reader never sees a half-written file. Main thread only.
#pragma once

#include <string>

class TiXmlDocument;
class TiXmlElement;

namespace Tarnwell3D
{

class CFileSystem;

// The documentation folder (no final "/"), created with mode 0755 when missing; false when the
// file system has no host folder.
bool GetDocumentationFolder(CFileSystem* fileSystem, std::string& folder);

// A new document holding the XML declaration (version 1.0, no encoding) and an empty root element
// of that name, which is returned through `root`.
void StartDocumentationFile(TiXmlDocument& document, const char* rootName, TiXmlElement** root);

// Saves the document as `fileName` in the documentation folder; false (nothing replaced) when the
// folder cannot be resolved or the file cannot be written.
bool SaveDocumentationFile(CFileSystem* fileSystem, TiXmlDocument& document, const char* fileName);

} // namespace Tarnwell3D
