# A fresh data folder for one script, with the events its server is to serve:
#   cmake -DDIR=<folder> -DEVENTS=<events file> -P PrepareDataDir.cmake
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR}/server)
file(COPY_FILE ${EVENTS} ${DIR}/server/events.json)
