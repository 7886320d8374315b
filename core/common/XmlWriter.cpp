#include "core/common/XmlWriter.h"

#include <sstream>

namespace KXW {

pugi::xml_node XmlWriter::Current() const {
  if (open_.empty()) throw engine::InvalidOperationError("XmlWriter: no element is open");
  return open_.back();
}

void XmlWriter::WriteStartElement(std::string_view name) {
  pugi::xml_node parent = open_.empty() ? pugi::xml_node(doc_) : open_.back();
  if (open_.empty() && doc_.document_element()) {
    throw engine::InvalidOperationError("XmlWriter: a document has one root element");
  }
  open_.push_back(parent.append_child(std::string(name).c_str()));
}

void XmlWriter::WriteAttributeString(std::string_view name, std::string_view value) {
  Current().append_attribute(std::string(name).c_str()).set_value(std::string(value).c_str());
}

void XmlWriter::WriteString(std::string_view text) {
  Current().append_child(pugi::node_pcdata).set_value(std::string(text).c_str());
}

void XmlWriter::WriteEndElement() {
  Current();
  open_.pop_back();
}

std::string XmlWriter::ToString() const {
  std::ostringstream out;
  doc_.save(out, "", pugi::format_raw | pugi::format_no_declaration);
  return out.str();
}

}  // namespace KXW
