# The boot script: the harbour at dusk comes alive.
handler boot()
  global horns
  global visited
  global ferryman
  global pebble
  horns = 0
  visited = ""
  ferryman = "walking the quay"
  pebble = "in the player's pocket"
  @setcursor("watch")
  # The harbour at dusk, before anything opens; the player may skip it.
  @playmovie("opening.mov")
  @opensoundbank("harbour.bnk")
  @playtheme("harbour")
  @opencastfile("Harbour.cst")
  @openshopfile("goods.shp")
  @openstagefile("tidewater.stg")
  @12016("ferryman", greet("the keeper"))
  @opensetfile("harbour.set")
  # The evening comes up out of black.
  @fadein("dusk", 20)
  @setcursor("arrow")
endhandler

# How the evening stands: the ferryman, the pebble, the places seen.
handler evening()
  global ferryman
  global pebble
  global visited
  return "ferryman " & ferryman & "; pebble " & pebble & "; seen " & visited
endhandler

# How many times the night ferry has sounded its horn.
handler horns()
  global horns
  return horns
endhandler

# Asked by anything that wants to know how late it is.
handler hour()
  global horns
  if horns = 0
    return "the night ferry has not sounded its horn yet"
  endif
  return "the night ferry is coming"
endhandler

# A click in the window: in the view of the harbour the left and right edges turn the player
# and the middle walks on (a way that is blocked leaves the player standing).
handler mousedown(point)
  local x
  x = point / 65536
  if @16029() = "none"
    exit
  endif
  if point - x * 65536 >= 264
    exit
  endif
  if x < 128
    @16029("left")
    exit
  endif
  if x >= 384
    @16029("right")
    exit
  endif
  @16029("forward")
endhandler
