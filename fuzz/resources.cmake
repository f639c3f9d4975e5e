# Resources made from untrusted meta.xml text and file trees, as folders and TAR archives.
brindle_fuzzer(ResourceTreeFuzz ${CMAKE_CURRENT_LIST_DIR}/ResourceTreeFuzz.cpp scripting engine)
# Arbitrary text through the script functions of XmlDocument and XmlElement.
brindle_fuzzer(XmlFunctionsFuzz ${CMAKE_CURRENT_LIST_DIR}/XmlFunctionsFuzz.cpp scripting engine)
# Random SQL text and parameters through openDatabase and the Database class, on in-memory SQLite.
brindle_fuzzer(DatabaseStatementFuzz ${CMAKE_CURRENT_LIST_DIR}/DatabaseStatementFuzz.cpp scripting engine)
