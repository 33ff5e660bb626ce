#pragma once
// The base of every exception that the platform raises. Free of Qt.

#include <exception>
#include <string>

#include "platform/Outcome.h"

class Exception : public std::exception {
public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

private:
  std::string message_;
};

// Where an outcome of the engine meets code that expects an exception: raises it in the
// outcome's words.
[[noreturn]] void Raise(const Outcome& outcome);

// The words of Problem::CannotOpenFile with the file's name filled in.
std::string CannotOpenFileMessage(const std::string& fileName);
