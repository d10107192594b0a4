# cmake -DHOMES=DIR -DNAMES=FILE -P MakeTestHomes.cmake
# Empties DIR, then makes in it a home for each name FILE lists, one a line:
# NAME/home/ with the folders the XDG variables of its tests name, each only
# its owner may enter, as a user's own are.
file(REMOVE_RECURSE ${HOMES})
file(STRINGS ${NAMES} names)
foreach(name ${names})
  set(home ${HOMES}/${name}/home)
  foreach(folder "" .config .cache .local .local/share .local/state run)
    file(MAKE_DIRECTORY ${home}/${folder})
    file(CHMOD ${home}/${folder} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  endforeach()
endforeach()
