# The old keeper: she knows what the clock needs. Talking to her opens her puppet.
handler openactor()
  @delay(10)
endhandler

handler hint()
  return "The clock needs its brass key and its weight, and " & @20095(hour())
endhandler

# A conversation: her voiced greeting, a caption (no line of hers is called that), then a
# question with three replies; waiting at it lets her idle. Returns the reply's value.
handler talk()
  local answer
  @openpuppet("keeper.pup")
  @12043("greeting")
  @12043("The lamp gutters.")
  @12041()
  @12044("What does the clock need?", 1)
  @12044("Who are you?", 2)
  @12044("Goodbye.", 3)
  answer = @20028(-1)
  if answer = 1
    @12043("clock")
  endif
  if answer = 2
    @12043("myself")
  endif
  @closepuppet()
  return answer
endhandler
