#pragma once
/* What a wizard plug-in ("*Wiz.so") sees of the program: plain C, so that a
 * plug-in built by anyone with any compiler can be loaded. The program's
 * automation objects reach it as opaque handles and are driven by dispatch id
 * through the host's invoke function, with the member tables of the automation
 * objects (the same ids other programs use on the bus).
 *
 * Exports a plug-in gives (C names, looked up by name; the buffers are the
 * host's, the texts Windows-1252 and ended by a zero byte):
 *   void GetWizardTitle(char* buffer, size_t size);
 *   void GetWizardDescription(char* buffer, size_t size);
 *   void GetWizardAVI(char* buffer, size_t size);
 *   void GetWizardBMP(char* buffer, size_t size);
 *   void StartWizard(const CrvHost* host, CrvObject* application, CrvObject* currentRecord,
 *                    const CrvWizardStartBlock* block, CrvObject* opportunity, int32_t fromBar);
 * The objects live until StartWizard returns; opportunity may be null. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CrvObject CrvObject;

enum CrvValueType {
  kCrvNone = 0,
  kCrvText = 1,    /* text (Windows-1252) */
  kCrvShort = 2,   /* 16-bit number in number */
  kCrvLong = 3,    /* 32-bit number in number */
  kCrvBool = 4,    /* 0 or 1 in number */
  kCrvDouble = 5,  /* real */
  kCrvObject = 6   /* object; one the host hands out is the plug-in's to release */
};

typedef struct CrvValue {
  int32_t type;
  const char* text;
  int32_t number;
  double real;
  CrvObject* object;
} CrvValue;

typedef struct CrvHost {
  uint32_t size; /* sizeof(CrvHost) */
  /* Calls member id of the object with count arguments (an argument of type
   * kCrvNone is a missing optional one). The result goes to *result; a text
   * result and outputs returned by reference are written into text (up to
   * textSize bytes with the zero), the outputs after the result, each ended by
   * a zero byte. 0, or the exception code the member raised (1 a type
   * mismatch with its position in result->number). */
  int32_t (*invoke)(CrvObject* object, int32_t id, const CrvValue* arguments, int32_t count, CrvValue* result,
                    char* text, size_t textSize);
  /* Lets go of an object the host handed out (an object result). */
  void (*release)(CrvObject* object);
} CrvHost;

/* The block StartWizard's fourth argument points to. */
typedef struct CrvWizardStartBlock {
  uint32_t size;             /* sizeof(CrvWizardStartBlock) */
  const void* userRecord;    /* the user's record, its password field masked */
  uint32_t reserved;         /* 0 */
  const int16_t* two;        /* points to 2 */
} CrvWizardStartBlock;

#ifdef __cplusplus
}
#endif
