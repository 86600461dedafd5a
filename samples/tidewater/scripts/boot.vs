# The boot script: the harbour at dusk comes alive.
handler boot()
  global horns
  horns = 0
  @setcursor("watch")
  @opencastfile("Harbour.cst")
  @openshopfile("goods.shp")
  @openstagefile("tidewater.stg")
  @12016("ferryman", greet("the keeper"))
  @setcursor("arrow")
endhandler

# Asked by anything that wants to know how late it is.
handler hour()
  global horns
  if horns = 0
    return "the night ferry has not sounded its horn yet"
  endif
  return "the night ferry is coming"
endhandler
