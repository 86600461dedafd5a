# The ferryman: walks the quay, plays checkers in the tavern.
handler greet(who)
  # He only nods; the harbour answers for him.
  pass
endhandler

# He sets out the board and opens the game: the checkers plug-in finds his first move,
# playing the dark pieces three moves deep.
handler challenge()
  local board
  local move
  @12079("The ferryman sets out the checkers board.")
  board = "0 1 0 1 0 1 0 1 1 0 1 0 1 0 1 0 0 1 0 1 0 1 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 -1 0 -1 0 -1 0 -1 0 0 -1 0 -1 0 -1 0 -1 -1 0 -1 0 -1 0 -1 0"
  move = @20098("checkmove", board, 3, 1)
  return "a game of checkers, he opens with " & move
endhandler

# Where he stands, how deep in the picture, and how far from his bollard.
handler whereabouts()
  local here
  local bollard
  here = @makepoint(@16003("ferryman", 1), @16003("ferryman", 2))
  bollard = @starcoord("bollard", 4)
  return "ferryman at " & @numtostring(@pointx(here)) & "," & @numtostring(@pointy(here)) & ", depth " & @numtostring(@actordist("ferryman")) & ", " & @numtostring(@pointdist(here, bollard)) & " from the bollard"
endhandler

# What a click at the point hits: the name, and its kind left in the value register.
handler clicked(point)
  local what
  if @pointinactor("ferryman", point)
    return "you tap the ferryman on the shoulder"
  endif
  what = @hittest(point)
  return "a " & @valueslot() & " called " & what
endhandler

# At the bollard he turns to face the water.
handler endwalk()
  @turnactor("ferryman", 0)
endhandler

handler endturn()
  global ferryman
  ferryman = "waiting at the bollard"
endhandler
