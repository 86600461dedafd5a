# The boot script: the harbour at dusk comes alive, and the evening's story is kept here.
handler boot()
  global horns
  global visited
  global ferryman
  global pebble
  global here
  global flat
  global key
  global weight
  global games
  global clock
  horns = 0
  visited = ""
  ferryman = "walking the quay"
  pebble = "in the player's pocket"
  here = "quay"
  flat = "quayside"
  key = "on the ledge"
  weight = "with the ferryman"
  games = 0
  clock = "stopped"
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

# The harbour lives while the player waits: the ferryman walks, the horn timer counts.
handler idle()
  global clock
  if clock = "stopped"
    @tick()
  endif
endhandler

# How the evening stands: the ferryman, the pebble, the places seen.
handler evening()
  global ferryman
  global pebble
  global visited
  return "ferryman " & ferryman & "; pebble " & pebble & "; seen " & visited
endhandler

# What the player carries and how the clock stands.
handler pockets()
  global key
  global weight
  global clock
  return "key " & key & "; weight " & weight & "; clock " & clock
endhandler

# How many times the night ferry has sounded its horn.
handler horns()
  global horns
  return horns
endhandler

# The night ferry hurried on to its next horn, for a walk-through that cannot wait a minute of
# the evening; answers how many horns the evening has heard since.
handler hurry()
  global horns
  @12067(horn())
  return horns
endhandler

# Asked by anything that wants to know how late it is.
handler hour()
  global horns
  if horns = 0
    return "the night ferry has not sounded its horn yet"
  endif
  if horns = 1
    return "the night ferry has sounded its horn once"
  endif
  return "the night ferry will be here at the next horn"
endhandler

# A click in the window. In the view of the harbour the left and right edges turn the player
# and the middle walks on (a way that is blocked leaves the player standing); a click on a
# button of the flat below presses it.
handler mousedown(point)
  global flat
  local x
  local what
  x = point / 65536
  what = @hittest(point)
  if @valueslot() = "button"
    @12068(flat, what, press())
    exit
  endif
  if @valueslot() = "flat"
    exit
  endif
  if @valueslot() = "none"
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

# The O key turns to the options flat and back.
handler keydown(key)
  global flat
  if key <> "O"
    exit
  endif
  if flat = "options"
    outside()
    exit
  endif
  @showset(false)
  flat = "options"
  @gotoflat("options")
endhandler

# The harbour's own button: what the player does where they stand.
handler act()
  global here
  global key
  global weight
  global pebble
  local reply
  if here = "quay"
    @12079("The ferryman waves you into the tavern for a game of checkers.")
    tavern()
    exit
  endif
  if here = "square"
    # Her answer is for her to act on; the evening goes on whatever the player asked.
    reply = @20084("keeper", talk())
    exit
  endif
  if here <> "door"
    @12079("Nothing here but the wind off the water.")
    exit
  endif
  if key = "on the ledge"
    if pebble = "in the player's pocket"
      @12034("door", throw())
      exit
    endif
    if pebble = "in flight"
      @12079("The pebble is still in the air.")
      exit
    endif
    @12079("The gull still sits on the brass key. Your pebble is gone.")
    exit
  endif
  if key = "on the ground"
    key = "carried"
    @playsound("bell")
    @12079("You pick up the brass key from the cobbles.")
    exit
  endif
  lamproom()
endhandler

# Into the tavern: the harbour view gives way to the whole tavern flat.
handler tavern()
  global flat
  @showset(false)
  flat = "tavern"
  @gotoflat("tavern")
endhandler

# Up the lighthouse stairs to the lamp room.
handler lamproom()
  global flat
  @showset(false)
  flat = "lamp"
  @gotoflat("lamp")
endhandler

# Back out to the harbour.
handler outside()
  global flat
  flat = "quayside"
  @gotoflat("quayside")
  @showset(true)
  @setcursor("arrow")
endhandler

# A game of checkers with the ferryman: he always wins, and after two losses he gives the
# player the clock weight out of pity.
handler checkers()
  global games
  global weight
  @12079(@20084("ferryman", challenge()))
  if weight = "carried"
    @12079("He has already given you the weight. He sets up another game anyway.")
    exit
  endif
  games = games + 1
  if games < 2
    @12079("He wins in a dozen moves. Try him again?")
    exit
  endif
  weight = "carried"
  @playsound("bell")
  @12079("He wins again and laughs, then presses the clock weight into your hand: \"For the lamp.\"")
endhandler

# The clock in the lamp room: with its key and its weight it can be set going.
handler windclock()
  global key
  global weight
  global clock
  if key <> "carried"
    @12079("The clock is wound with a brass key, and you have none.")
    exit
  endif
  if weight <> "carried"
    @12079("The key turns, but the pendulum hangs still: the clock needs its weight.")
    exit
  endif
  @playmovie("choice.mov")
  if not @actionframe(1)
    exit
  endif
  clock = "running"
  @killtimer("scene", "all")
  @playsound("bell")
  @playmovie("ending.mov")
  @12079("The lamp turns as the ferry rounds the point. The Tidewater Clock runs again. Thank you for playing.")
  @quit()
endhandler

# The third horn with the clock still stopped: the ferry passes the dark lighthouse, and the
# player may go back to a saved evening. An evening that opens has had fewer horns; a cancelled
# or refused open leaves the third, and the evening ends.
handler lost()
  global horns
  @playmovie("lost.mov")
  @12079("The ferry feels its way past the dark lighthouse. Open a saved evening to try again.")
  @open("tidewater")
  if horns < 3
    exit
  endif
  @12079("The evening is over.")
  @quit()
endhandler
