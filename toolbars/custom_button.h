#pragma once
// A button the user defines for a user bar: what it runs, its tip and status-line
// help, its kind, where its picture comes from and the picture at the bar's size.

#include <QImage>
#include <cstdint>
#include <string>

enum CustomButtonType : int32_t {
  kButtonUnknown = 0,
  kButtonUrl = 1,
  kButtonProgram = 2,
  kButtonUserField = 3,
  kButtonMacro = 4,
  kButtonBrowser = 5,
  kButtonAutomationNew = 6,
  kButtonAutomationReport = 7,
  kButtonWizard = 8,
};

enum CustomButtonImageType : int32_t {
  kImageUnknown = 0,
  kImageDefault = 1,
  kImageStandardButton = 2,  // a "CUSTBUTnn" bitmap of the resource module
  kImageExternalBitmap = 3,  // a bitmap file the user chose
};

inline constexpr const char* kDefaultImageName = "Default";

class CustomButton {
 public:
  CustomButton() { Reset(); }

  // Empties the texts and flags and drops the picture; size, kinds and smoothing stay.
  void Reset();

  // Each returns the previous pixels; none rebuilds the picture.
  int SetSize(int pixels);
  // 0 gives 16 pixels, 2 gives 32, anything else 24.
  int SetSizeCode(int sizeCode);
  // 16 and 32 are kept, anything else gives 24.
  int SetSizePixels(int pixels);
  int Size() const { return size_; }

  // "Unknown" for any value outside 1 to 8.
  static std::string TypeText(int type);
  // Case-blind; an empty text is a program, "Category" a user-defined field, any
  // other unknown text 0.
  static int ParseTypeText(const std::string& text);
  static std::string ImageTypeText(int imageType);
  // Case-blind; an empty text is the default picture, any unknown text 0.
  static int ParseImageTypeText(const std::string& text);
  // The kinds as the wizard's and the dialog's lists order them.
  static int TypeFromIndex(int index);
  static int ImageTypeFromIndex(int index);
  static int ImageTypeIndex(int imageType);

  // The text stored for the kind: an unknown kind writes back the text it was
  // read with, so another version's kinds survive.
  std::string StoredTypeText() const;
  // Sets the kind from a stored text, keeping an unknown one's text.
  void SetTypeFromText(const std::string& text);

  // Makes the picture from the image name and kind. Without force a record with
  // no command line or image name gets none (false); a picture that cannot be
  // made from its source falls back to the program's own (force).
  bool BuildBitmap(bool force);

  // Shrinks a square picture to `target` pixels by averaging blocks of a stretched
  // copy, which keeps small pictures readable; sizes the averaging table does not
  // know are stretched plainly. smoothing other than 1 returns the source as it is.
  static QImage AverageDownscale(const QImage& source, int target, int smoothing = 1);

  std::string commandLine;
  std::string tooltip;
  std::string statusText;
  std::string imageName;
  std::string otherTypeText;
  int32_t addToToolsMenu = 0;  // never stored
  int32_t commandId = -1;
  int32_t newInstance = 0;
  int32_t imageIsDefault = 0;
  int32_t programIcon = 0;
  int32_t changed = 1;
  int32_t smoothing = 1;
  int32_t type = kButtonUnknown;
  int32_t imageType = kImageDefault;
  QImage picture;

 private:
  int32_t size_ = 24;
};

// The texts that name the kinds in the profile and the lists.
inline constexpr const char* kCategoryTypeText = "Category";  // read as a user-defined field, never written
