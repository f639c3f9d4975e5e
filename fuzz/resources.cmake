# Resources made from untrusted meta.xml text and file trees, as folders and TAR archives.
brindle_fuzzer(ResourceTreeFuzz ${CMAKE_CURRENT_LIST_DIR}/ResourceTreeFuzz.cpp scripting engine)
# Arbitrary text through the script functions of XmlDocument and XmlElement.
brindle_fuzzer(XmlFunctionsFuzz ${CMAKE_CURRENT_LIST_DIR}/XmlFunctionsFuzz.cpp scripting engine)
