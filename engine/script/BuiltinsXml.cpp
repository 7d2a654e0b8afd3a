// XMLNode and XML: the document tree, the lenient parser with the player's status codes,
// and the text form. Loading over the network is not part of this file.
#include <algorithm>

#include "engine/script/Builtins.h"

namespace plavex::script {

namespace {

// Node type numbers as nodeType reports them. XMLNode's constructor stores any other type it is
// given, and everything that is not 1 is treated like text.
constexpr int kElement = 1, kText = 3;
constexpr int kMaxDepth = 256;  // deeper nesting is flattened rather than recursed into

// Parser status codes the player reports in XML.status.
enum ParseStatus {
  kOk = 0,
  kCdataUnterminated = -2,
  kDeclarationUnterminated = -3,
  kDoctypeUnterminated = -4,
  kCommentUnterminated = -5,
  // Also reported for an end tag with no '>', a start tag with an empty name or no closing '>',
  // and an attribute that lacks '=' or a quote.
  kMalformedElement = -6,
  kAttributeUnterminated = -8,
  // Reported when an end tag's name differs from the open element, or when elements are still open
  // at the end of the text.
  kMissingEndTag = -9,
  // An end tag that arrives while no element is open.
  kUnexpectedEndTag = -10,
};

// Gives null for non-objects and for objects without node data.
XmlNodeData* nodeOf(const Value& v) {
  Object* o = v.object();
  return o ? o->xml.get() : nullptr;
}

// childNodes is a separate script array that mirrors the children list. This rebuilds it whole
// from that list and does nothing when there is no array.
void syncChildArray(Object* node) {
  XmlNodeData& x = *node->xml;
  if (!x.childArray) return;
  x.childArray->assignElements(std::vector<Value>(x.children.begin(), x.children.end()));
}

// Replaces any node data the object had. An element takes the text as its name unless it is null
// or undefined. Other types take it as their value, with undefined stored as null. Each node gets
// its own fresh attributes object and childNodes array.
void initNode(Vm& vm, Object* o, int type, Value text) {
  o->xml = std::make_unique<XmlNodeData>();
  XmlNodeData& x = *o->xml;
  x.type = type;
  x.name = Value::null();
  x.value = Value::null();
  if (type == kElement && !text.isNullish()) x.name = text;
  if (type != kElement) x.value = text.isUndefined() ? Value::null() : text;
  x.attributes = vm.newObject();
  x.childArray = vm.newArray();
}

// New nodes take the prototype XMLNode has now (scripts replace it to extend nodes).
Object* makeNode(Vm& vm, int type, Value text) {
  // Reads the global XMLNode.prototype on every call. If that does not give an object, it falls
  // back to the built-in XMLNode prototype.
  Object* proto = vm.getMember(vm.getMember(Value(vm.global()), "XMLNode"), "prototype").object();
  Object* o = vm.make(ObjectKind::Plain, proto ? proto : vm.protoOf("XMLNode"));
  initNode(vm, o, type, std::move(text));
  return o;
}

// Walks parent links upward from `node`. The guard stops the walk after 100000 steps even if the
// links never end.
bool isAncestorOrSelf(Object* candidate, Object* node) {
  for (int guard = 0; node && guard < 100000; ++guard, node = node->xml ? node->xml->parent : nullptr)
    if (node == candidate) return true;
  return false;
}

// Removes every occurrence of the child from its parent's list, rebuilds the parent's childNodes
// array, and clears the child's parent. It does nothing for a node without a parent.
void detach(Object* child) {
  XmlNodeData& x = *child->xml;
  Object* parent = x.parent;
  if (!parent || !parent->xml) return;
  auto& siblings = parent->xml->children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), child), siblings.end());
  syncChildArray(parent);
  x.parent = nullptr;
}

// Puts `child` into `parent` before `before` (at the end when null). False when the
// child is the parent or one of its ancestors.
bool attach(Object* parent, Object* child, Object* before) {
  // Refuses a child that is the parent itself or one of its ancestors. Appending a node into its
  // own subtree would otherwise make a cycle.
  if (!parent->xml || !child->xml || isAncestorOrSelf(child, parent)) return false;
  if (before == child) return false;
  // Detaching first lets a node move within its own parent. The `before` lookup below then runs on
  // the list without the child. A `before` that is not in the list appends at the end.
  detach(child);
  auto& kids = parent->xml->children;
  auto at = before ? std::find(kids.begin(), kids.end(), before) : kids.end();
  const bool atEnd = at == kids.end();
  kids.insert(at, child);
  child->xml->parent = parent;
  Object* array = parent->xml->childArray;
  // When the node went to the end and the array held exactly the old count, one element is pushed.
  // Otherwise the array no longer matches the list and is rebuilt whole.
  if (atEnd && array && static_cast<std::size_t>(array->arrayLength()) + 1 == kids.size()) array->pushElement(child);
  else syncChildArray(parent);
  return true;
}

// Finds the node's position in its parent's list and moves `step` places. The result is null
// without a parent, when the node is not listed, or past either end.
Object* sibling(Object* node, int step) {
  Object* parent = node->xml->parent;
  if (!parent || !parent->xml) return nullptr;
  auto& kids = parent->xml->children;
  auto it = std::find(kids.begin(), kids.end(), node);
  if (it == kids.end()) return nullptr;
  auto i = (it - kids.begin()) + step;
  return i >= 0 && i < static_cast<std::ptrdiff_t>(kids.size()) ? kids[static_cast<std::size_t>(i)] : nullptr;
}

// ---- text form ----

}  // namespace

// Replaces the five markup characters with entity names and copies every other byte as it is, so
// UTF-8 sequences pass unchanged. `a<"b"` becomes `a&lt;&quot;b&quot;`.
std::string escapeXml(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

namespace {

// Encodes through UTF-16 units. Zero and values above 0x10FFFF add nothing. For 0x1F600, 0xF600 >>
// 10 = 0x3D gives 0xD83D, and 0xF600 & 0x3FF = 0x200 gives 0xDE00.
void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp == 0 || cp > 0x10FFFF) return;
  char16_t units[2];
  std::u16string_view view;
  if (cp >= 0x10000) {
    units[0] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
    units[1] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    view = std::u16string_view(units, 2);
  } else {
    units[0] = static_cast<char16_t>(cp);
    view = std::u16string_view(units, 1);
  }
  out += fromUtf16(view);
}

// A character reference "&#39;" or "&#x27;" at the start of `s`: its length, 0 when none.
std::size_t characterReference(std::string_view s, std::string& out) {
  // Needs "&#" and at least two more characters, so "&#;" is not a reference.
  if (s.size() < 4 || s[0] != '&' || s[1] != '#') return 0;
  std::size_t i = 2;
  int radix = 10;
  if (s[i] == 'x' || s[i] == 'X') radix = 16, ++i;
  std::uint32_t cp = 0;
  std::size_t digits = 0;
  for (; i < s.size() && s[i] != ';'; ++i, ++digits) {
    char c = s[i];
    int d = c >= '0' && c <= '9' ? c - '0' : radix == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
            : radix == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    // A ninth digit rejects the reference, which keeps even 8 hex digits within uint32. A value
    // above 0x10FFFF is still consumed but writes nothing.
    if (d < 0 || digits > 7) return 0;
    cp = cp * radix + d;
  }
  // Without digits, or without ';' before the end, the '&' stays as literal text. "&#x41;" gives
  // "A" and a length of 6.
  if (digits == 0 || i >= s.size()) return 0;
  appendUtf8(out, cp);
  return i + 1;
}

// Named entities are tried first, then numeric references. Any other '&' is copied as it is, so
// "a&amp;b&#65;&foo;" becomes "a&bA&foo;".
std::string unescapeXml(std::string_view s) {
  static const std::pair<std::string_view, char> entities[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    bool replaced = false;
    if (s[i] == '&') {
      for (const auto& [name, c] : entities) {
        if (s.substr(i, name.size()) == name) {
          out.push_back(c);
          i += name.size();
          replaced = true;
          break;
        }
      }
      if (!replaced) {
        if (std::size_t n = characterReference(s.substr(i), out)) {
          i += n;
          replaced = true;
        }
      }
    }
    if (!replaced) out.push_back(s[i++]);
  }
  return out;
}

// Attribute names in the order the player lists them: the last one made first.
std::vector<std::string> attributeOrder(Vm& vm, Object* attrs) {
  std::vector<std::string> names = vm.enumerate(attrs);
  // The parser creates attributes from last to first, so this reversal gives them back in the
  // order of the source text.
  std::reverse(names.begin(), names.end());
  return names;
}

// A node that is not an element writes only its escaped value, or nothing when the value is null.
// An unnamed element, such as a document root, writes only its children. Recursion stops at
// kMaxDepth.
void writeNode(Vm& vm, Object* node, std::string& out, int depth) {
  const XmlNodeData& x = *node->xml;
  if (x.type != kElement) {
    if (!x.value.isNullish()) out += escapeXml(vm.toString(x.value));
    return;
  }
  const bool named = !x.name.isNullish();
  if (named) {
    out += '<';
    out += vm.toString(x.name);
    if (x.attributes) {
      for (const std::string& key : attributeOrder(vm, x.attributes)) {
        Value v = vm.getMember(Value(x.attributes), key);
        out += ' ';
        out += key;
        out += "=\"";
        out += escapeXml(vm.toString(v));
        out += '"';
      }
    }
    // An element without children is written self-closed, as `<br />` with a space before the
    // slash.
    if (x.children.empty()) {
      out += " />";
      return;
    }
    out += '>';
  }
  if (depth < kMaxDepth) {
    std::vector<Object*> kids = x.children;  // a toString of a child cannot change this list
    for (Object* child : kids) writeNode(vm, child, out, depth + 1);
  }
  if (named) {
    out += "</";
    out += vm.toString(x.name);
    out += '>';
  }
}

// ---- parsing ----

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// An empty view counts as all space, but addText has already returned for empty text.
bool allSpace(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return isXmlSpace(c); });
}

// Every declaration or DOCTYPE found is appended to the same string. The flags tell an absent part
// apart from an empty one.
struct ParseResult {
  int status = kOk;
  std::string xmlDecl, docType;
  bool hasXmlDecl = false, hasDocType = false;
};

class XmlParser {
 public:
  XmlParser(Vm& vm, std::string_view text, bool ignoreWhite) : vm_(vm), s_(text), ignoreWhite_(ignoreWhite) {}

  // Makes one pass with a current element and its depth, stopping at the first error. Nodes
  // attached before the error stay in the document. Text is entity-decoded, while CDATA is kept
  // raw.
  ParseResult parseInto(Object* document) {
    ParseResult r;
    Object* current = document;
    int depth = 0;
    std::size_t i = 0;
    auto fail = [&](int status) { r.status = status; };
    while (i < s_.size() && r.status == kOk) {
      if (s_[i] != '<') {
        std::size_t end = s_.find('<', i);
        if (end == std::string_view::npos) end = s_.size();
        addText(current, s_.substr(i, end - i), true);
        i = end;
        continue;
      }
      std::string_view rest = s_.substr(i);
      // Comments are skipped and leave no node.
      if (rest.starts_with("<!--")) {
        std::size_t end = s_.find("-->", i + 4);
        if (end == std::string_view::npos) { fail(kCommentUnterminated); break; }
        i = end + 3;
      } else if (rest.starts_with("<![CDATA[")) {
        std::size_t end = s_.find("]]>", i + 9);
        if (end == std::string_view::npos) { fail(kCdataUnterminated); break; }
        addText(current, s_.substr(i + 9, end - i - 9), false);
        i = end + 3;
      } else if (rest.starts_with("<!")) {
        std::size_t end = s_.find('>', i);
        if (end == std::string_view::npos) { fail(kDoctypeUnterminated); break; }
        r.docType += std::string(s_.substr(i, end + 1 - i));
        r.hasDocType = true;
        i = end + 1;
      } else if (rest.starts_with("<?")) {
        std::size_t end = s_.find("?>", i + 2);
        if (end == std::string_view::npos) { fail(kDeclarationUnterminated); break; }
        r.xmlDecl += std::string(s_.substr(i, end + 2 - i));
        r.hasXmlDecl = true;
        i = end + 2;
      } else if (rest.starts_with("</")) {
        std::size_t end = s_.find('>', i);
        if (end == std::string_view::npos) { fail(kMalformedElement); break; }
        std::string_view name = s_.substr(i + 2, end - i - 2);
        while (!name.empty() && isXmlSpace(name.back())) name.remove_suffix(1);
        const XmlNodeData& cx = *current->xml;
        if (current == document) { fail(kUnexpectedEndTag); break; }
        if (cx.name.isNullish() || vm_.toString(cx.name) != name) { fail(kMissingEndTag); break; }
        // Returns to the open element's parent. The document is used if that element has none.
        current = cx.parent ? cx.parent : document;
        --depth;
        i = end + 1;
      } else {
        std::size_t j = i + 1;
        while (j < s_.size() && !isXmlSpace(s_[j]) && s_[j] != '>' && s_[j] != '/') ++j;
        std::string_view name = s_.substr(i + 1, j - i - 1);
        if (name.empty()) { fail(kMalformedElement); break; }
        Object* element = makeNode(vm_, kElement, Value(std::string(name)));
        bool selfClosing = false, closed = false;
        std::vector<std::pair<std::string, std::string>> attributes;
        while (j < s_.size()) {
          while (j < s_.size() && isXmlSpace(s_[j])) ++j;
          if (j >= s_.size()) break;
          if (s_[j] == '>') { closed = true; ++j; break; }
          if (s_[j] == '/') {
            // A '/' not followed by '>' leaves the tag unclosed, which is reported as malformed
            // below.
            if (j + 1 < s_.size() && s_[j + 1] == '>') { selfClosing = closed = true; j += 2; }
            break;
          }
          std::size_t k = j;
          while (k < s_.size() && !isXmlSpace(s_[k]) && s_[k] != '=' && s_[k] != '>' && s_[k] != '/') ++k;
          std::string_view attrName = s_.substr(j, k - j);
          while (k < s_.size() && isXmlSpace(s_[k])) ++k;
          // An attribute without '=', as in `<a b>`, makes the element malformed.
          if (attrName.empty() || k >= s_.size() || s_[k] != '=') { r.status = kMalformedElement; break; }
          ++k;
          while (k < s_.size() && isXmlSpace(s_[k])) ++k;
          if (k >= s_.size() || (s_[k] != '"' && s_[k] != '\'')) { r.status = kMalformedElement; break; }
          char quote = s_[k];
          std::size_t close = s_.find(quote, k + 1);
          // The value ends at the next quote of the same kind, so the other kind can appear inside
          // it. Entities in the value are decoded.
          if (close == std::string_view::npos) { r.status = kAttributeUnterminated; break; }
          attributes.emplace_back(std::string(attrName), unescapeXml(s_.substr(k + 1, close - k - 1)));
          j = close + 1;
        }
        // Attribute errors set the status directly, because their break only leaves the attribute
        // loop.
        if (r.status != kOk) break;
        // Made last to first, so that they list in the order of the text; the first of
        // repeated names wins.
        Object* attrs = element->xml->attributes;
        for (auto it = attributes.rbegin(); it != attributes.rend(); ++it) attrs->setOwn(it->first, it->second);
        for (const auto& [key, value] : attributes) {
          if (attrs->findOwn(key)) {
            attrs->setOwn(key, value);
            break;
          }
        }
        // For example, "<a" at the end of the text never reaches '>'.
        if (!closed) { fail(kMalformedElement); break; }
        attach(current, element, nullptr);
        // At kMaxDepth the element is attached but not entered, so its content goes to the current
        // element.
        if (!selfClosing && depth < kMaxDepth) {
          current = element;
          ++depth;
        }
        i = j;
      }
    }
    // Elements still open at the end of the text give -9.
    if (r.status == kOk && current != document) r.status = kMissingEndTag;
    return r;
  }

 private:
  // Skips empty runs. With ignoreWhite, it also skips runs that are only whitespace, CDATA
  // included. CDATA passes decode = false.
  void addText(Object* parent, std::string_view raw, bool decode) {
    if (raw.empty()) return;
    if (ignoreWhite_ && allSpace(raw)) return;
    attach(parent, makeNode(vm_, kText, Value(decode ? unescapeXml(raw) : std::string(raw))), nullptr);
  }

  Vm& vm_;
  std::string_view s_;
  bool ignoreWhite_;
};

// Clears the existing children before parsing, but keeps the document's own name and attributes.
// ignoreWhite is read through normal lookup, so a value on the instance or on the prototype
// counts.
void parseDocument(Vm& vm, Object* doc, const std::string& text) {
  if (!doc->xml) return;
  for (Object* child : std::vector<Object*>(doc->xml->children)) detach(child);
  bool ignoreWhite = vm.toBool(vm.getMember(Value(doc), "ignoreWhite"));
  ParseResult r = XmlParser(vm, text, ignoreWhite).parseInto(doc);
  // Absent declarations are stored as undefined, so a later toString writes nothing for them.
  doc->setOwn("xmlDecl", r.hasXmlDecl ? Value(r.xmlDecl) : Value());
  doc->setOwn("docTypeDecl", r.hasDocType ? Value(r.docType) : Value());
  doc->setOwn("status", static_cast<double>(r.status));
}

// ---- namespaces ----

std::string_view prefixOf(std::string_view name) {
  // "svg:rect" gives "svg". A name without a colon gives the empty prefix.
  auto colon = name.find(':');
  return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

std::string_view localNameOf(std::string_view name) {
  auto colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Whether the attribute `name` declares the namespace of `prefix`: "xmlns:p" for a
// prefix; for no prefix, any other name that starts with "xmlns" ("xmlns", "xmlns:").
bool declaresPrefix(std::string_view name, std::string_view prefix) {
  // With prefix "p", only "xmlns:p" matches. With no prefix, "xmlns", "xmlns:" and "xmlnsfoo"
  // match, but "xmlns:p" does not.
  if (!name.starts_with("xmlns")) return false;
  std::string_view rest = name.substr(5);
  if (!prefix.empty()) return rest.size() == prefix.size() + 1 && rest[0] == ':' && rest.substr(1) == prefix;
  return rest.empty() || rest[0] != ':' || rest.size() == 1;
}

// The namespace declared for `prefix` on the node or its nearest ancestor.
Value namespaceFor(Vm& vm, Object* node, std::string_view prefix) {
  // The nearest node with a matching declaration wins, checking its attributes in attributeOrder
  // order. The result is null when no node declares the prefix.
  for (int guard = 0; node && node->xml && guard < 100000; ++guard, node = node->xml->parent) {
    Object* attrs = node->xml->attributes;
    if (!attrs) continue;
    for (const std::string& key : attributeOrder(vm, attrs))
      if (declaresPrefix(key, prefix)) return vm.getMember(Value(attrs), key);
  }
  return Value::null();
}

// The reverse search: the first "xmlns" attribute whose value equals `uri` as a string. "xmlns:p"
// gives "p", and any other match gives "". The result is null when nothing matches.
Value prefixFor(Vm& vm, Object* node, const std::string& uri) {
  for (int guard = 0; node && node->xml && guard < 100000; ++guard, node = node->xml->parent) {
    Object* attrs = node->xml->attributes;
    if (!attrs) continue;
    for (const std::string& key : attributeOrder(vm, attrs)) {
      if (!key.starts_with("xmlns")) continue;
      if (vm.toString(vm.getMember(Value(attrs), key)) != uri) continue;
      return key.size() > 6 && key[5] == ':' ? key.substr(6) : std::string();
    }
  }
  return Value::null();
}

// The copy is made on the current XMLNode prototype and has no parent. Name and value are copied
// as they are, attributes are copied into a fresh object, and a deep copy recurses into the
// children up to kMaxDepth.
Object* cloneNode(Vm& vm, Object* node, bool deep, int depth) {
  const XmlNodeData& x = *node->xml;
  Object* copy = makeNode(vm, x.type, x.type == kElement ? x.name : x.value);
  copy->xml->name = x.name;
  copy->xml->value = x.value;
  if (x.attributes) {
    for (const std::string& key : vm.enumerate(x.attributes))
      copy->xml->attributes->setOwn(key, vm.getMember(Value(x.attributes), key));
  }
  if (deep && depth < kMaxDepth) {
    for (Object* child : std::vector<Object*>(x.children)) attach(copy, cloneNode(vm, child, true, depth + 1), nullptr);
  }
  return copy;
}

Value nullable(Object* o) { return o ? Value(o) : Value::null(); }

// An accessor on a prototype whose getter reads the node of `this`.
template <class Get>
void nodeGetter(Vm& vm, Object* proto, const char* name, Get get, NativeFunction set = nullptr) {
  // The getter returns undefined when `this` is not a node. All these properties are DontEnum and
  // DontDelete.
  Object* getter = vm.newFunction([get](Vm& vm, const CallArgs& a) -> Value {
    Object* self = a.thisValue.object();
    if (!self || !self->xml) return Value();
    return get(vm, self);
  });
  Object* setter = set ? vm.newFunction(std::move(set)) : nullptr;
  proto->defineAccessor(name, getter, setter);
  proto->setFlags(name, prop::kDontEnum | prop::kDontDelete, 0);
}

void installNodeProperties(Vm& vm, Object* proto) {
  nodeGetter(vm, proto, "nodeType", [](Vm&, Object* o) -> Value { return static_cast<double>(o->xml->type); });
  nodeGetter(vm, proto, "nodeName", [](Vm&, Object* o) -> Value { return o->xml->name; },
             [](Vm&, const CallArgs& a) -> Value {
               // The setter stores the argument unconverted.
               if (XmlNodeData* x = nodeOf(a.thisValue)) x->name = a[0];
               return Value();
             });
  nodeGetter(vm, proto, "nodeValue", [](Vm&, Object* o) -> Value { return o->xml->value; },
             [](Vm&, const CallArgs& a) -> Value {
               if (XmlNodeData* x = nodeOf(a.thisValue)) x->value = a[0];
               return Value();
             });
  nodeGetter(vm, proto, "attributes", [](Vm&, Object* o) -> Value { return nullable(o->xml->attributes); },
             [](Vm&, const CallArgs& a) -> Value {
               // A non-object value leaves the attributes unchanged.
               if (XmlNodeData* x = nodeOf(a.thisValue); x && a[0].isObject()) x->attributes = a[0].object();
               return Value();
             });
  // Gives the mirror array. attach and detach read the children list, and they overwrite this
  // array whenever the tree changes.
  nodeGetter(vm, proto, "childNodes", [](Vm&, Object* o) -> Value { return nullable(o->xml->childArray); });
  nodeGetter(vm, proto, "parentNode", [](Vm&, Object* o) -> Value { return nullable(o->xml->parent); });
  nodeGetter(vm, proto, "firstChild", [](Vm&, Object* o) -> Value {
    return o->xml->children.empty() ? Value::null() : Value(o->xml->children.front());
  });
  nodeGetter(vm, proto, "lastChild", [](Vm&, Object* o) -> Value {
    return o->xml->children.empty() ? Value::null() : Value(o->xml->children.back());
  });
  nodeGetter(vm, proto, "nextSibling", [](Vm&, Object* o) -> Value { return nullable(sibling(o, 1)); });
  nodeGetter(vm, proto, "previousSibling", [](Vm&, Object* o) -> Value { return nullable(sibling(o, -1)); });
  nodeGetter(vm, proto, "prefix", [](Vm& vm, Object* o) -> Value {
    if (o->xml->name.isNullish()) return Value::null();
    return std::string(prefixOf(vm.toString(o->xml->name)));
  });
  nodeGetter(vm, proto, "localName", [](Vm& vm, Object* o) -> Value {
    if (o->xml->name.isNullish()) return Value::null();
    return std::string(localNameOf(vm.toString(o->xml->name)));
  });
  // Without a declaration this gives "", not null.
  nodeGetter(vm, proto, "namespaceURI", [](Vm& vm, Object* o) -> Value {
    if (o->xml->name.isNullish()) return Value::null();
    Value ns = namespaceFor(vm, o, prefixOf(vm.toString(o->xml->name)));
    return ns.isNull() ? Value(std::string()) : ns;
  });
}

void installNodeMethods(Vm& vm, Object* proto) {
  vm.defineMethod(proto, "appendChild", [](Vm&, const CallArgs& a) -> Value {
    Object* self = a.thisValue.object();
    Object* child = a[0].object();
    // Non-node arguments and refused moves change nothing. A node that already has a parent is
    // moved from it.
    if (self && self->xml && child && child->xml) attach(self, child, nullptr);
    return Value();
  });
  vm.defineMethod(proto, "insertBefore", [](Vm&, const CallArgs& a) -> Value {
    Object* self = a.thisValue.object();
    Object* child = a[0].object();
    Object* before = a[1].object();
    if (!self || !self->xml || !child || !child->xml || !before || !before->xml) return Value();
    // The reference node must already be a child of `this`.
    if (before->xml->parent != self) return Value();
    attach(self, child, before);
    return Value();
  });
  vm.defineMethod(proto, "removeNode", [](Vm&, const CallArgs& a) -> Value {
    Object* self = a.thisValue.object();
    if (self && self->xml) detach(self);
    return Value();
  });
  vm.defineMethod(proto, "cloneNode", [](Vm& vm, const CallArgs& a) -> Value {
    Object* self = a.thisValue.object();
    if (!self || !self->xml) return Value();
    // The argument goes through toBool, so a missing argument makes a shallow copy.
    return cloneNode(vm, self, vm.toBool(a[0]), 0);
  });
  vm.defineMethod(proto, "hasChildNodes", [](Vm&, const CallArgs& a) -> Value {
    XmlNodeData* x = nodeOf(a.thisValue);
    return x ? Value(!x->children.empty()) : Value();
  });
  vm.defineMethod(proto, "getNamespaceForPrefix", [](Vm& vm, const CallArgs& a) -> Value {
    Object* self = a.thisValue.object();
    if (!self || !self->xml) return Value();
    return namespaceFor(vm, self, vm.toString(a[0]));
  });
  vm.defineMethod(proto, "getPrefixForNamespace", [](Vm& vm, const CallArgs& a) -> Value {
    Object* self = a.thisValue.object();
    if (!self || !self->xml) return Value();
    return prefixFor(vm, self, vm.toString(a[0]));
  });
  vm.defineMethod(proto, "toString", [](Vm& vm, const CallArgs& a) -> Value {
    Object* self = a.thisValue.object();
    if (!self || !self->xml) return Value();
    std::string out;
    writeNode(vm, self, out, 0);
    return out;
  });
}

void installXmlDocument(Vm& vm, Object* g) {
  Object* proto = vm.protoOf("XML");
  // XML documents inherit every XMLNode property and method.
  proto->setProto(vm.protoOf("XMLNode"));
  Object* ctor = vm.newFunction([](Vm& vm, const CallArgs& a) -> Value {
    Object* self = a.thisValue.object();
    if (!self) return Value();
    // The document is an unnamed element, so its text form is just its children. Any argument
    // other than null or undefined is parsed.
    initNode(vm, self, kElement, Value::null());
    if (!a[0].isNullish()) parseDocument(vm, self, vm.toString(a[0]));
    return Value();
  }, proto);
  g->setOwn("XML", ctor, prop::kDontEnum);
  vm.defineMethod(proto, "parseXML", [](Vm& vm, const CallArgs& a) -> Value {
    Object* self = a.thisValue.object();
    if (self && self->xml) parseDocument(vm, self, vm.toString(a[0]));
    return Value();
  });
  vm.defineMethod(proto, "createElement", [](Vm& vm, const CallArgs& a) -> Value {
    // The new node has no parent until it is appended.
    return makeNode(vm, kElement, Value(vm.toString(a[0])));
  });
  vm.defineMethod(proto, "createTextNode", [](Vm& vm, const CallArgs& a) -> Value {
    return makeNode(vm, kText, Value(vm.toString(a[0])));
  });
  vm.defineMethod(proto, "toString", [](Vm& vm, const CallArgs& a) -> Value {
    Object* self = a.thisValue.object();
    if (!self || !self->xml) return Value();
    std::string out;
    // The declarations are read through normal lookup, so values a script assigned are written
    // too. Undefined ones are skipped.
    for (const char* part : {"xmlDecl", "docTypeDecl"}) {
      Value v = vm.getMember(a.thisValue, part);
      if (!v.isUndefined()) out += vm.toString(v);
    }
    writeNode(vm, self, out, 0);
    return out;
  });
  vm.defineMethod(proto, "addRequestHeader", [](Vm&, const CallArgs&) -> Value { return Value(); });
  vm.defineMethod(proto, "getBytesLoaded", [](Vm& vm, const CallArgs& a) -> Value {
    // Returns whatever the object's _bytesLoaded member holds.
    return vm.getMember(a.thisValue, "_bytesLoaded");
  });
  vm.defineMethod(proto, "getBytesTotal", [](Vm& vm, const CallArgs& a) -> Value {
    return vm.getMember(a.thisValue, "_bytesTotal");
  });
  // The default does nothing. onData calls whichever onLoad lookup finds on the object.
  vm.defineMethod(proto, "onLoad", [](Vm&, const CallArgs&) -> Value { return Value(); });
  vm.defineMethod(proto, "onData", [](Vm& vm, const CallArgs& a) -> Value {
    // Text that arrived is parsed, then onLoad reports whether any did.
    bool ok = !a[0].isUndefined();
    if (ok) {
      parseDocument(vm, a.thisValue.object(), vm.toString(a[0]));
      vm.setMember(a.thisValue, "loaded", true);
    } else {
      vm.setMember(a.thisValue, "loaded", false);
    }
    Value onLoad = vm.getMember(a.thisValue, "onLoad");
    Value args[] = {Value(ok)};
    // Calls onLoad with the document as `this` and one boolean, and returns its result.
    return vm.callValue(onLoad, a.thisValue, args);
  });
  // These are prototype defaults. parseDocument writes xmlDecl, docTypeDecl and status as own
  // properties over them.
  proto->setOwn("contentType", "application/x-www-form-urlencoded", prop::kDontEnum);
  proto->setOwn("ignoreWhite", false, prop::kDontEnum);
  proto->setOwn("loaded", Value(), prop::kDontEnum);
  proto->setOwn("status", 0.0, prop::kDontEnum);
  proto->setOwn("xmlDecl", Value(), prop::kDontEnum);
  proto->setOwn("docTypeDecl", Value(), prop::kDontEnum);
}

}  // namespace

void installXml(Vm& vm, Object* g) {
  Object* proto = vm.protoOf("XMLNode");
  // Needs at least two arguments. The type becomes an int32, and the text becomes a string unless
  // it is undefined.
  Object* ctor = vm.newFunction([](Vm& vm, const CallArgs& a) -> Value {
    Object* self = a.thisValue.object();
    if (!self || a.size() < 2) return Value();
    int type = toInt32(vm.toNumber(a[0]));
    Value text = a[1].isUndefined() ? Value() : Value(vm.toString(a[1]));
    initNode(vm, self, type, text);
    return Value();
  }, proto);
  g->setOwn("XMLNode", ctor, prop::kDontEnum);
  installNodeProperties(vm, proto);
  installNodeMethods(vm, proto);
  // Runs after XMLNode's prototype is filled, so the XML prototype can chain to it.
  installXmlDocument(vm, g);
}

}  // namespace plavex::script
