// XmlDocument and XmlElement as Lua resources use them: the tree a load builds, the attribute
// getters, failed loads, and elements that outlive their document or their parent's children.
#include "tests/LuaScripting/LuaResourceFixture.h"

namespace
{

// A root with three children a, b and c. Only b has attributes and text, and c holds one nested
// child d, so the cases can follow parent links two levels down.
const std::string kThreeChildren = "<root name=\"top\"><a/><b x=\"1\" y=\"two\">text of b</b><c><d/></c></root>";
// One element whose attributes test number and bool parsing: digits followed by letters, a
// negative value, no digits at all, a float with a suffix, the texts true, 1 and 0, and a
// capitalised True.
const std::string kAttributes = "<e n=\"12abc\" neg=\"-7\" none=\"abc\" f=\"2.5x\" t=\"true\" one=\"1\" zero=\"0\" "
                                "cap=\"True\" big=\"99999999999\"/>";

// Traces: the attributes table is a copy, since setting attributes.x leaves
// getStringAttribute('x') at '1'. '12abc' reads as 12, 'none' as 0 for both integer and float, and
// '2.5x' as 2.5. A bool attribute with the text 'True' raises the same "doesn't exist" error as a
// missing one. A non-XML or empty file makes load return false and keeps the old root. After the
// document is collected, an element keeps its name, text and attributes, but reading its parent
// raises an error. Elements held after clear or after a reload stay readable.
const CLuaResourceCase kXmlCases[] = {
    {"LoadBuildsTheWholeTreeWithParents",
     "local doc = XmlDocument() assert(doc.rootElement == nil)\n"
     "assert(doc:load(openFile('data.xml')) == true)\n"
     "local root = doc.rootElement assert(root.name == 'root')\n"
     "assert(root.childrenCount == 3 and #root.children == 3, root.childrenCount)\n"
     "for _, child in ipairs(root.children) do assert(child.parent == root) end\n"
     "assert(root.children[3].children[1].name == 'd' and root.children[3].children[1].parent.name == 'c')\n"
     "assert(root.parent == nil)",
     {{"data.xml", kThreeChildren}}},
    {"TextAttributesAndNames",
     "local doc = XmlDocument() doc:load(openFile('data.xml'))\n"
     "local b = doc.rootElement.children[2]\n"
     "assert(b.name == 'b' and b.text == 'text of b' and doc.rootElement.children[1].text == '')\n"
     "local attributes = b.attributes assert(attributes.x == '1' and attributes.y == 'two')\n"
     "attributes.x = 'changed' assert(b:getStringAttribute('x') == '1')",
     {{"data.xml", kThreeChildren}}},
    {"IntegerAndFloatAttributesReadTheLeadingNumber",
     "local doc = XmlDocument() doc:load(openFile('e.xml')) local e = doc.rootElement\n"
     "assert(e:getIntegerAttribute('n') == 12) assert(e:getIntegerAttribute('neg') == -7)\n"
     "assert(e:getIntegerAttribute('none') == 0)\n"
     "assert(math.abs(e:getFloatAttribute('f') - 2.5) < 1e-6) assert(e:getFloatAttribute('none') == 0)",
     {{"e.xml", kAttributes}}},
    {"BoolAttributeTakesExactlyTheFourTexts",
     "local doc = XmlDocument() doc:load(openFile('e.xml')) local e = doc.rootElement\n"
     "assert(e:getBoolAttribute('t') == true and e:getBoolAttribute('one') == true)\n"
     "assert(e:getBoolAttribute('zero') == false)\n"
     "local ok, err = pcall(e.getBoolAttribute, e, 'cap')\n"
     "assert(not ok and err:find('attribute cap doesn\\'t exist', 1, true), err)",
     {{"e.xml", kAttributes}}},
    {"MissingAttributeIsAScriptErrorNamingIt",
     "local doc = XmlDocument() doc:load(openFile('e.xml')) local e = doc.rootElement\n"
     "for _, getter in ipairs({'getStringAttribute', 'getBoolAttribute', 'getIntegerAttribute',\n"
     "                         'getFloatAttribute'}) do\n"
     "  local ok, err = pcall(e[getter], e, 'nope')\n"
     "  assert(not ok and err:find('attribute nope doesn\\'t exist', 1, true), err)\n"
     "end",
     {{"e.xml", kAttributes}}},
    {"FailedLoadKeepsThePreviousRoot",
     "local doc = XmlDocument() assert(doc:load(openFile('data.xml')))\n"
     "local root = doc.rootElement\n"
     "assert(doc:load(openFile('bad.xml')) == false) assert(doc.rootElement == root)\n"
     "assert(doc:load(openFile('empty.xml')) == false) assert(doc.rootElement == root)",
     {{"data.xml", kThreeChildren}, {"bad.xml", "not xml at all"}, {"empty.xml", ""}}},
    {"LoadWantsAnOpenStream",
     "local doc = XmlDocument()\n"
     "local ok, err = pcall(doc.load, doc, 'data.xml')\n"
     "assert(not ok and err:find('Expected Stream for argument 1', 1, true), err)\n"
     "local file = openFile('data.xml') file:close()\n"
     "ok, err = pcall(doc.load, doc, file) assert(not ok and err:find('Stream closed', 1, true), err)",
     {{"data.xml", kThreeChildren}}},
    {"ElementOutlivesItsDocument",
     "local doc = XmlDocument() doc:load(openFile('data.xml'))\n"
     "local b = doc.rootElement.children[2] local d = doc.rootElement.children[3].children[1]\n"
     "doc = nil collectAllGarbage() collectAllGarbage()\n"
     "assert(b.name == 'b' and b:getStringAttribute('y') == 'two' and b.text == 'text of b')\n"
     "assert(d.name == 'd')\n"
     "local ok, err = pcall(function() return d.parent end)\n"
     "assert(not ok and err:find(\"the element's document is gone\", 1, true), err)",
     {{"data.xml", kThreeChildren}}},
    {"ClearLeavesHeldChildrenReadable",
     "local doc = XmlDocument() doc:load(openFile('data.xml'))\n"
     "local root = doc.rootElement local kids = root.children\n"
     "root:clear() collectAllGarbage()\n"
     "assert(root.childrenCount == 3)\n"
     "assert(kids[2]:getStringAttribute('x') == '1' and kids[3].children[1].name == 'd')\n"
     "assert(kids[1].parent == root) root:clear()",
     {{"data.xml", kThreeChildren}}},
    {"ReloadLeavesTheOldTreeReadable",
     "local doc = XmlDocument() doc:load(openFile('data.xml')) local old = doc.rootElement.children[2]\n"
     "assert(doc:load(openFile('e.xml'))) collectAllGarbage()\n"
     "assert(doc.rootElement.name == 'e' and old:getStringAttribute('y') == 'two')",
     {{"data.xml", kThreeChildren}, {"e.xml", kAttributes}}},
    {"NewElementIsEmptyAndAlone", "local e = XmlElement() assert(e.name == '' and e.text == '' and e.parent == nil)\n"
                                  "assert(e.childrenCount == 0 and #e.children == 0) e:clear()\n"
                                  "local ok = pcall(e.getStringAttribute, e, 'x') assert(not ok)"},
    {"MethodsRefuseAnotherClassAsThis",
     "local doc = XmlDocument()\n"
     "local ok, err = pcall(XmlElement().clear, doc)\n"
     "assert(not ok and err:find('XmlElement expected for \\'this\\'', 1, true), err)"},
};

// The shared resource test body runs once for each entry of kXmlCases, and cases without a file
// list start with no files.
INSTANTIATE_TEST_SUITE_P(Xml, CLuaResourceTest, testing::ValuesIn(kXmlCases), LuaResourceCaseName);

} // namespace
