// The lists of generated files, one maker module per kind of data.
#include "tools/kivdata/kd_data.h"

#include "tools/kivdata/kd_editor.h"
#include "tools/kivdata/kd_pictures.h"
#include "tools/kivdata/kd_scenes3d.h"

std::vector<KdFile> kdActOneFiles() {
  std::vector<KdFile> files;
  kdEngineFiles(files);
  kdTitlePictures(files);
  kdSlidePictures(files);
  kdGalleryPictures(files);
  kdScene3dFiles(files);
  kdEditorFiles(files);
  return files;
}
