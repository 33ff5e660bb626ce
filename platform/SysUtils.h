#pragma once
// The base of every exception that the platform raises. Free of Qt.

#include <exception>
#include <string>

class Exception : public std::exception {
public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

private:
  std::string message_;
};

// Texts of the platform's own exceptions, and the refusal of a picture that the window
// shows but does not export.
inline constexpr const char* EightBitOnlyText = "Only 8 bit images.May not work properly";
inline constexpr const char* InvalidBitmapText = "Bitmap image is not valid";
inline constexpr const char* CannotOpenFileFormat = "Cannot open file \"{f}\".";
inline constexpr const char* OutOfMemoryText = "Not enough memory for the bitmap.";
inline constexpr const char* RunLengthTooLargeText =
    "Bitmap image is too large: a run-length compressed picture may take at most 16 MB once "
    "decoded.";
inline constexpr const char* UnknownExceptionText = "An unexpected error occurred.";

// CannotOpenFileFormat with the file's name filled in: the words of Problem::CannotOpenFile.
std::string CannotOpenFileMessage(const std::string& fileName);
