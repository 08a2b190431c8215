// A form's handler names bound once, when its owner builds it, to member
// functions of the owner.
#pragma once

#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "ui/forms.h"

namespace ui {

template <class Owner>
class HandlerTable {
 public:
  using Method = void (Owner::*)();

  // Throws std::logic_error when a handler name of the description has no method.
  HandlerTable(const FormDesc& desc, std::initializer_list<std::pair<const char*, Method>> methods) {
    for (const auto& [name, method] : methods) methods_.emplace(name, method);
    for (const std::string& name : desc.HandlerNames())
      if (!methods_.count(name)) throw std::logic_error(desc.name + " has no handler " + name);
  }

  bool Has(const std::string& name) const { return methods_.count(name) != 0; }
  // Runs the method bound to the name.
  void Run(Owner& owner, const std::string& name) const { (owner.*methods_.at(name))(); }

 private:
  std::map<std::string, Method> methods_;
};

}  // namespace ui
