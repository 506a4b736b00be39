/* Label preview library: draws a template download file as the printer
   would print it and hands the picture to the host as RGBA pixels. */
#ifndef QXPREVIEW_H
#define QXPREVIEW_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QxPreviewOptions {
  double scale;            /* output pixels per printer dot (203 per inch); 0 means 1 */
  int border;              /* nonzero: draw the printable area and each object's box and name */
  const char* symbologies; /* symbology override file, or NULL */
} QxPreviewOptions;

typedef struct QxPreviewPicture {
  int width, height; /* pixels */
  uint8_t* rgba;     /* width * height * 4 bytes, rows top to bottom; free with QxPreviewFree */
} QxPreviewPicture;

/* Draws the download file `file` of `size` bytes. Returns 1 and fills
   `picture` on success; returns 0 with a message in `error` (at most
   `errorSize` bytes, terminated) otherwise. `options` may be NULL. */
int QxPreviewRender(const uint8_t* file, size_t size, const QxPreviewOptions* options,
                    QxPreviewPicture* picture, char* error, size_t errorSize);

/* Releases the pixels of a picture filled by QxPreviewRender. */
void QxPreviewFree(QxPreviewPicture* picture);

/* A text object with characters that no installed font can show: they are
   drawn as boxes. */
typedef struct QxPreviewMissing {
  int object;       /* index of the object in object order */
  const char* name; /* the object's name */
  size_t count;     /* how many such characters */
  uint32_t first;   /* the first of them, a Unicode code point */
} QxPreviewMissing;

typedef struct QxPreviewReport {
  QxPreviewMissing* missing; /* missingCount entries, or NULL; free with QxPreviewFreeReport */
  size_t missingCount;
} QxPreviewReport;

/* As QxPreviewRender, and fills `report` (which may be NULL) with what the
   picture could not show. On failure the report is empty. */
int QxPreviewRenderReport(const uint8_t* file, size_t size, const QxPreviewOptions* options,
                          QxPreviewPicture* picture, QxPreviewReport* report, char* error, size_t errorSize);

/* Releases what QxPreviewRenderReport put into a report. */
void QxPreviewFreeReport(QxPreviewReport* report);

#ifdef __cplusplus
}
#endif

#endif
