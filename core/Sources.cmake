# The sources of the core library, named from the project's root: the main
# build and the fuzz build (tests/fuzz/) both take their list from here.
set(BMPCORE_SOURCES
  core/AngleCheck.cpp
  core/Bmp.cpp
  core/Convert.cpp
  core/Document.cpp
  core/EditSession.cpp
  core/ExtendedReal.cpp
  core/PixelBuffer.cpp
  core/RecoveryStore.cpp
  core/RecoveryWriter.cpp
  core/Simd.cpp
  core/SizeCheck.cpp
  core/UndoHistory.cpp
  core/save/Backup.cpp
  core/save/BackupPlace.cpp
  core/save/ExtendedAttributes.cpp
  core/save/FileIo.cpp
  core/save/FileMetadata.cpp
  core/save/InPlaceWrite.cpp
  core/save/ReplaceWrite.cpp
  core/save/Rollback.cpp
  core/save/SafeWrite.cpp
  core/save/SaveTarget.cpp
  core/save/SpaceReservation.cpp
  core/save/StagedFile.cpp)
