#pragma once
// A forward-only XML writer: elements are started, given attributes and text,
// and ended in order; the document is built with pugixml and saved as text.
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "engine/runtime/Errors.h"

namespace KXW {

class XmlWriter {
 public:
  XmlWriter() = default;

  // Throws InvalidOperationError when a second root element is started.
  void WriteStartElement(std::string_view name);
  // On the element started last; throws InvalidOperationError outside an element.
  void WriteAttributeString(std::string_view name, std::string_view value);
  void WriteString(std::string_view text);
  // Throws InvalidOperationError when no element is open.
  void WriteEndElement();

  int Depth() const { return static_cast<int>(open_.size()); }
  // The document so far, without declaration; open elements are written closed.
  std::string ToString() const;
  const pugi::xml_document& Document() const { return doc_; }

 private:
  pugi::xml_node Current() const;
  pugi::xml_document doc_;
  std::vector<pugi::xml_node> open_;
};

}  // namespace KXW
