# Installs the sample setup file into the plug-in's folder without touching
# the pilot's own: where the folder has a Zelvane.ini already, the sample goes
# beside it as Zelvane.ini.sample. Run at install time with ZLV_SAMPLE_SETUP
# naming the sample.
set(zlv_folder "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/Zelvane")
if(EXISTS "${zlv_folder}/Zelvane.ini")
    message(STATUS "Keeping: ${zlv_folder}/Zelvane.ini")
    file(INSTALL "${ZLV_SAMPLE_SETUP}" DESTINATION "${zlv_folder}" RENAME Zelvane.ini.sample)
else()
    file(INSTALL "${ZLV_SAMPLE_SETUP}" DESTINATION "${zlv_folder}")
endif()
