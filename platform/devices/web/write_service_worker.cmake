# Writes the page's service worker (sw.js) from its template: the files it keeps, and a version
# that is the hash of their contents, so any change to any of them makes a new worker.
# cmake -DSITE=folder -DTEMPLATE=service_worker.js -DFILES=a,b,... -P write_service_worker.cmake
string(REPLACE "," ";" FILES "${FILES}")
set(hashes "")
set(list "")
foreach(name IN LISTS FILES)
  file(SHA256 ${SITE}/${name} hash)
  string(APPEND hashes "${hash}")
  string(APPEND list "  '${name}',\n")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING ${version} 0 16 KEYPAINT_SITE_VERSION)
set(KEYPAINT_SITE_FILES "${list}")
configure_file(${TEMPLATE} ${SITE}/sw.js @ONLY)
